#pragma once
// The favourites that the web page change notification watches: the Internet shortcut files
// found under one folder, each marked included or excluded by the explicit exclusions
// (ExcludeURLs) and the auto-excludes (AutoExcludes). Plain logic; the tools window shows it.
#include <string>
#include <vector>

// One row of the favourites list. The mark is held twice, as the list shows it: the caption
// ("0" included, "1" excluded) and the image index (0 or 1), always set together; the logic
// reads the image index.
struct TFavouriteRow {
    std::string Caption = "0";
    int ImageIndex = 0;
    std::string Category;
    std::string Title;
    std::string URL;
    std::string Filename;

    bool Excluded() const { return ImageIndex == 1; }
    void SetExcluded(bool excluded)
    {
        ImageIndex = excluded ? 1 : 0;
        Caption = excluded ? "1" : "0";
    }
};

// The "URL" value of the "[InternetShortcut]" section of a shortcut file (section and key names
// without regard to case; a byte order mark, CRLF; UTF-8, else Windows-1252), empty when the file
// has none or cannot be read. Only a regular file of modest size is read, without blocking.
std::string ReadShortcutURL(const std::string& path);

// Appends the full path of every shortcut file (name ending ".url" in any case) under folder,
// depth first, each folder's entries in name order. Hidden entries (names beginning with ".")
// are skipped, and links to folders are not followed, so a link loop ends. An empty folder
// name scans nothing.
void ScanShortcutFolder(const std::string& folder, std::vector<std::string>& paths);

// The file name without its ".url" ending (News.url gives News).
std::string GetShortcutTitle(const std::string& path);
// The shortcut's folder relative to the scanned folder: "/" for one directly in it,
// "/News/Local" for one in its subfolder News/Local.
std::string GetShortcutCategory(const std::string& path, const std::string& scannedFolder);

// True when url equals one of the slots of ExcludeURLs, free ones included: a shortcut without
// a URL shows excluded while a slot is free.
bool IsInExcludeList(const std::string& url);

// The rows of a scan of folder, in the order of discovery, with their marks.
std::vector<TFavouriteRow> ScanFavourites(const std::string& folder);

// Rows marked excluded that are not auto-excluded: only these count against the capacity of
// ExcludeURLs.
int CountExcluded(const std::vector<TFavouriteRow>& rows);

// Orders two rows by the sort column ("-", "Category", "Title" or "URL") and order
// ("Ascending" or "Descending"): -1 when a goes first, +1 when b does, 0 when equal.
int WebNotifyCompare(const TFavouriteRow& a, const TFavouriteRow& b, const std::string& column,
                     const std::string& order);
// Sorts the rows by that comparison; rows that compare equal keep their order. Gives, for each
// place of the sorted list, the place its row had before.
std::vector<std::size_t> SortFavourites(std::vector<TFavouriteRow>& rows, const std::string& column,
                                        const std::string& order);

// ExcludeURLs rebuilt from the rows marked excluded that are not auto-excluded, in list order:
// each distinct non-empty URL once, at most the table's 100.
void CollectExcludeURLs(const std::vector<TFavouriteRow>& rows);

// The writers of the sections "Exclude" and "AutoExclude" with their counts.
void WriteExcludeURLs();
void WriteAutoExcludes();
