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
    enum class Kind { Message, Input, OpenFile, SaveFile, Folder, Colour };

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
    void expectInput(std::optional<std::string> answer) { script_.push_back({Kind::Input, {}, "", true, std::move(answer), 0}); }
    void expectOpenFile(std::optional<std::string> answer) { script_.push_back({Kind::OpenFile, {}, "", true, std::move(answer), 0}); }
    void expectSaveFile(std::optional<std::string> answer) { script_.push_back({Kind::SaveFile, {}, "", true, std::move(answer), 0}); }
    void expectFolder(std::optional<std::string> answer) { script_.push_back({Kind::Folder, {}, "", true, std::move(answer), 0}); }
    void expectColour(std::optional<unsigned> answer)
    {
        script_.push_back({Kind::Colour, {}, "", answer.has_value(), std::nullopt, answer.value_or(0)});
    }

    bool message(platform::MessageKind kind, const std::string& text, const std::string& caption) override
    {
        shown.push_back({Kind::Message, kind, text, caption});
        if (!script_.empty() && script_.front().kind == Kind::Message && script_.front().messageKind == kind &&
            text.find(script_.front().textPart) != std::string::npos) {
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
    std::optional<std::string> openFileName(const std::string& caption, const std::string&, const std::string&) override
    {
        return textAnswer(Kind::OpenFile, "", caption);
    }
    std::optional<std::string> saveFileName(const std::string& caption, const std::string&, const std::string&) override
    {
        return textAnswer(Kind::SaveFile, "", caption);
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

private:
    struct Expectation {
        Kind kind;
        platform::MessageKind messageKind;
        std::string textPart;
        bool answer;
        std::optional<std::string> text;
        unsigned colour;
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
