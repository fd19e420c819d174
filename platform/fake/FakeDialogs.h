#pragma once
// Message boxes and choosers answered from a script. Every dialog is recorded; one that the
// test did not expect is recorded as unexpected (the test fixture fails the test on it), so
// no test ever hangs on a modal box.
#include "platform/Dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace klom::fake {

class FakeDialogs : public platform::IDialogs {
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Colour, Print };

    struct Shown {
        Kind kind;
        platform::MessageKind messageKind; // for Kind::Message
        std::string text;                  // message text or prompt
        std::string caption;
    };

    // Expect a message box of this kind whose text contains textPart; answer true = OK/Yes.
    void expectMessage(platform::MessageKind kind, std::string textPart, bool answer = true)
    {
        script_.push_back({Kind::Message, kind, std::move(textPart), answer, std::nullopt, 0});
    }
    // Expect an input box or chooser; nullopt answers Cancel.
    void expectInput(std::optional<std::string> answer)
    {
        script_.push_back({Kind::Input, {}, "", true, std::move(answer), 0});
    }
    void expectOpenFile(std::optional<std::string> answer)
    {
        script_.push_back({Kind::OpenFile, {}, "", true, std::move(answer), 0});
    }
    void expectSaveFile(std::optional<std::string> answer)
    {
        script_.push_back({Kind::SaveFile, {}, "", true, std::move(answer), 0});
    }
    void expectFolder(std::optional<std::string> answer)
    {
        script_.push_back({Kind::Folder, {}, "", true, std::move(answer), 0});
    }
    // Expect the print dialog; nullopt answers Cancel.
    void expectPrint(std::optional<platform::PrintTarget> answer)
    {
        script_.push_back({Kind::Print, {}, "", answer.has_value(), std::nullopt, 0, std::move(answer)});
    }
    void expectColour(std::optional<unsigned> answer)
    {
        script_.push_back({Kind::Colour, {}, "", answer.has_value(), std::nullopt, answer.value_or(0)});
    }

    bool message(platform::MessageKind kind, const std::string& text, const std::string& caption) override
    {
        shown.push_back({Kind::Message, kind, text, caption});
        if (!script_.empty() && script_.front().kind == Kind::Message &&
            script_.front().messageKind == kind && text.find(script_.front().textPart) != std::string::npos) {
            const bool answer = script_.front().answer;
            script_.pop_front();
            return answer;
        }
        unexpected.push_back(shown.back());
        // Unexpected confirmations answer No, so nothing destructive happens.
        return kind != platform::MessageKind::Confirmation;
    }
    std::optional<std::string> inputBox(const std::string& caption, const std::string& prompt,
                                        const std::string&) override
    {
        return textAnswer(Kind::Input, prompt, caption);
    }
    std::optional<std::string> openFileName(const std::string& caption, const std::string&,
                                            const std::string&) override
    {
        return textAnswer(Kind::OpenFile, "", caption);
    }
    std::optional<std::string> saveFileName(const std::string& caption, const std::string&,
                                            const std::string&) override
    {
        return textAnswer(Kind::SaveFile, "", caption);
    }
    std::optional<std::string> saveFile(const platform::SaveFileRequest& request) override
    {
        saveRequests.push_back(request);
        return textAnswer(Kind::SaveFile, "", request.caption);
    }
    std::optional<platform::PrintTarget> printDialog(const std::string& caption,
                                                     const platform::PrintTarget& initial) override
    {
        printRequests.push_back(initial);
        shown.push_back({Kind::Print, {}, "", caption});
        if (!script_.empty() && script_.front().kind == Kind::Print) {
            auto e = script_.front();
            script_.pop_front();
            return e.target;
        }
        unexpected.push_back(shown.back());
        return std::nullopt;
    }
    std::optional<std::string> folderName(const std::string& caption, const std::string&) override
    {
        return textAnswer(Kind::Folder, "", caption);
    }
    std::optional<unsigned> colour(unsigned) override
    {
        shown.push_back({Kind::Colour, {}, "", ""});
        if (!script_.empty() && script_.front().kind == Kind::Colour) {
            auto e = script_.front();
            script_.pop_front();
            return e.answer ? std::optional<unsigned>(e.colour) : std::nullopt;
        }
        unexpected.push_back(shown.back());
        return std::nullopt;
    }

    // Scripted answers that no dialog used.
    std::size_t pending() const { return script_.size(); }
    // Texts of the message boxes shown, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.kind == Kind::Message)
                out.push_back(s.text);
        return out;
    }

    std::vector<Shown> shown;
    std::vector<Shown> unexpected;
    // What the save choosers and print dialogs were opened on, in order.
    std::vector<platform::SaveFileRequest> saveRequests;
    std::vector<platform::PrintTarget> printRequests;

private:
    struct Expectation {
        Kind kind;
        platform::MessageKind messageKind;
        std::string textPart;
        bool answer;
        std::optional<std::string> text;
        unsigned colour;
        std::optional<platform::PrintTarget> target{};
    };
    std::optional<std::string> textAnswer(Kind kind, const std::string& prompt, const std::string& caption)
    {
        shown.push_back({kind, {}, prompt, caption});
        if (!script_.empty() && script_.front().kind == kind) {
            auto e = script_.front();
            script_.pop_front();
            return e.text;
        }
        unexpected.push_back(shown.back());
        return std::nullopt;
    }
    std::deque<Expectation> script_;
};

} // namespace klom::fake
