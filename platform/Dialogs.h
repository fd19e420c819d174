#pragma once
// Modal message boxes and choosers. A paragraph break inside a text is LF CR LF CR.
#include <optional>
#include <string>
#include <vector>

namespace klom::platform {

enum class MessageKind { Warning, Confirmation, Error, Information };

// A save chooser as the program sets it up: it opens in folder with fileName filled in, shows
// the files of filter (Qt's form, "Text Files (*.txt)"), adds "." + defaultSuffix to a name
// given without an extension, asks before an existing file is replaced, and accepts a name
// only in an existing folder.
struct SaveFileRequest {
    std::string caption;
    std::string filter;
    std::string folder;
    std::string fileName;
    std::string defaultSuffix;
};

// Where a print job goes, as the print dialog leaves it: a printer queue by its name, or a
// PDF file (outputFile set, printerName empty).
struct PrintTarget {
    std::string printerName;
    std::string outputFile;
    std::string documentName;
    int copies = 1;
    // Paper in millimetres, portrait; 0 leaves the printer's own.
    double paperWidthMm = 0.0;
    double paperHeightMm = 0.0;
    bool landscape = false;
    // The pages chosen, from 1; 0 and 0 print every page.
    int fromPage = 0;
    int toPage = 0;
};

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Warning, Error and Information show OK and return true. Confirmation shows Yes and No
    // and returns true for Yes.
    virtual bool message(MessageKind kind, const std::string& text, const std::string& caption = "KLOM") = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                                const std::string& initial) = 0;
    // File choosers; filter in Qt's form ("Programs (*)"); nullopt when cancelled.
    virtual std::optional<std::string> openFileName(const std::string& caption, const std::string& filter,
                                                    const std::string& initial) = 0;
    virtual std::optional<std::string> saveFileName(const std::string& caption, const std::string& filter,
                                                    const std::string& initial) = 0;
    virtual std::optional<std::string> folderName(const std::string& caption, const std::string& initial) = 0;
    // The save chooser; nullopt when cancelled.
    virtual std::optional<std::string> saveFile(const SaveFileRequest& request) = 0;
    // The print dialog over the printers and a PDF file, opened on initial; nullopt when
    // cancelled.
    virtual std::optional<PrintTarget> printDialog(const std::string& caption,
                                                   const PrintTarget& initial) = 0;
    // Windows colour value (red in the low byte); nullopt when cancelled.
    virtual std::optional<unsigned> colour(unsigned initial) = 0;
};

} // namespace klom::platform
