#pragma once
// The stored state of the watched web pages: one settings section "Notify" + n per page found
// updated (n = 1, 2 ... in one run: a search stops at the first section without a URL), holding
// its URL, Last_Updated, Last_Size and Frames.
#include <map>
#include <string>
#include <vector>

// 1 January 1990 00:00:00: the date of a page with no known date.
double NullNotifyDate();
// Its text as stored: "1/1/90 00:00:00" with the locale's separators.
std::string NullNotifyDateText();

// The sections as they stand, read once: a run looks pages up here instead of reading the
// sections again for every row.
class TNotifySections {
public:
    // Reads the sections from the settings store.
    void Load();

    // The n of the section whose URL equals url exactly, -1 when none.
    int FindNotifySection(const std::string& url) const;
    // The first n without a URL.
    int NextNotifySection() const { return next_; }

    std::string GetStoredFrames(const std::string& url) const;
    // A stored date that does not read as a date counts as the null date.
    double GetStoredLastUpdated(const std::string& url) const;
    long long GetStoredLastSize(const std::string& url) const;

private:
    struct Stored {
        int n = 0;
        std::string lastUpdated;
        std::string lastSize;
        std::string frames;
    };
    std::map<std::string, Stored> byUrl_;
    int next_ = 1;
};

// One Updated row to store.
struct TNotifyUpdate {
    std::string URL;
    std::string LastUpdated; // as the list shows it, "-" when unknown
    std::string Size;        // as the list shows it
    std::string Frames;      // "Yes", "No" or "-"
};

// Writes the Updated rows in list order: each into the section of its URL, else the next free
// one, both found in the sections as the rows before it left them (filling a gap joins the
// sections after it, which are then found and kept). Rows without a URL are not stored. A URL present twice
// ends with the values of its last row.
void SaveNotifySections(const std::vector<TNotifyUpdate>& updates);

// Erases "Notify" 1, 2 ... up to the first without a URL.
void ResetNotifySections();
