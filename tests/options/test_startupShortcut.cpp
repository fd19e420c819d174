// The start-up shortcut: the autostart entry's text, checked by the desktop's own validator,
// and the window's Add and Remove buttons on the real autostart folder of the test.
#include "OptionsFixture.h"

#include "untStartupShortcut.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using options_test::OptionsTest;

namespace {

// desktop-file-validate's verdict: empty when the file passes, else its complaints.
std::string Validate(const std::string& file)
{
    QProcess validator;
    // Standard error is merged into standard output, so one readAll() below returns the complaints
    // whichever stream they came on.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {QString::fromStdString(file)});
    // False covers both a validator that could not be started and one still running after 20
    // seconds. The text returned is not empty, so a missing tool fails the caller's comparison
    // with "" and cannot pass for a good entry.
    if (!validator.waitForFinished(20000))
        return "desktop-file-validate did not run (package desktop-file-utils)";
    const std::string output = validator.readAll().toStdString();
    // A crash or a non-zero exit code is a failure even when nothing was printed; "failed" stands
    // in for the missing output because an empty string means a pass.
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return output.empty() ? "failed" : output;
    // With exit code 0 the output counts only if the word "error" occurs in it; milder remarks are
    // dropped.
    return output.find("error") == std::string::npos ? "" : output;
}

} // namespace

// Two layers of escaping meet in an Exec argument: the quoting of the argument, then the escaping
// of the string value. For a"b the first gives a\"b and the second doubles the backslash, a\\"b. A
// single backslash therefore ends up as four, while a line break passes the first layer unchanged
// and becomes \n in the second.
TEST(StartupShortcutText, ExecArgumentsAreQuotedAndEscaped)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // The expected texts are raw strings, so their backslashes are the characters of the file
    // itself. The last one is an ordinary string because its \x escapes have to become the two
    // UTF-8 bytes.
    const Case cases[] = {
        {"/usr/bin/klom", R"("/usr/bin/klom")"},
        {"/opt/my apps/klom", R"("/opt/my apps/klom")"},
        {"/opt/a\"b/klom", R"("/opt/a\\"b/klom")"},
        {"/opt/a`b/klom", R"("/opt/a\\`b/klom")"},
        {"/opt/$HOME/klom", R"("/opt/\\$HOME/klom")"},
        {"/opt/a\\b/klom", R"("/opt/a\\\\b/klom")"},
        {"/opt/100%/klom", R"("/opt/100%%/klom")"},
        {"/opt/%f/klom", R"("/opt/%%f/klom")"},
        {"/opt/a;b|c&d>e<f~g'h*i?j#k(l)m/klom", R"("/opt/a;b|c&d>e<f~g'h*i?j#k(l)m/klom")"},
        {"/opt/line\nbreak\ttab/klom", R"("/opt/line\nbreak\ttab/klom")"},
        {"/opt/caf\xC3\xA9/klom", "\"/opt/caf\xC3\xA9/klom\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.path), c.exec) << c.path;
    // A plain string value gets the second layer alone: no quotes, one doubling of the backslash,
    // and the leading space as \s, since spaces after the equals sign are ignored by readers of
    // the entry.
    EXPECT_EQ(DesktopStringValue(" lead\\x"), "\\slead\\\\x");
}

TEST_F(OptionsTest, TheEntryPassesTheDesktopValidatorForAwkwardFolders)
{
    const char* folders[] = {"/usr/bin", "/opt/my apps", "/opt/a\"b`c$d\\e%f", "/opt/line\nbreak",
                             "/opt/caf\xC3\xA9 & co;(1)"};
    for (const char* folder : folders) {
        const std::string file = env.root.string() + "/check.desktop";
        // The folder goes in twice, as part of the program's path and as the folder itself, so the
        // awkward characters pass through both ways of escaping. The file needs its .desktop
        // ending because the validator complains about other names.
        klom::test::KlomTestEnv::writeFile(file, StartupShortcutText(std::string(folder) + "/klom", folder));
        EXPECT_EQ(Validate(file), "") << folder;
    }
}

TEST_F(OptionsTest, AddAndRemoveTheShortcutFromTheWindow)
{
    start("");
    TfrmConfiguration& w = open();
    const std::string file = env.root.string() + "/config/autostart/klom.desktop";
    // The expected path lies under the test's own root, so the clicks below touch no real
    // autostart folder.
    EXPECT_EQ(StartupShortcutFile(), file);
    EXPECT_FALSE(w.btnRemoveStartup->isEnabled());
    EXPECT_EQ(w.lblStartupState->text().toStdString(), "KLOM does not start when you log in.");

    w.btnAdd->click();
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    const std::string text = klom::test::KlomTestEnv::readFile(file);
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    // The line breaks on both sides make this a match of the whole line; a longer value or extra
    // arguments after the program would not be found.
    EXPECT_NE(text.find("\nExec=" + DesktopExecArgument(program) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nPath=" + DesktopStringValue(QCoreApplication::applicationDirPath().toStdString()) +
                        "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Validate(file), "");
    EXPECT_TRUE(w.btnRemoveStartup->isEnabled());
    EXPECT_EQ(w.lblStartupState->text().toStdString(), "KLOM starts when you log in.");

    // Adding again replaces the entry whole.
    klom::test::KlomTestEnv::writeFile(file, "stale");
    w.btnAdd->click();
    // Equality with the text of the first Add shows that nothing of the old content is left and
    // nothing was appended.
    EXPECT_EQ(klom::test::KlomTestEnv::readFile(file), text);

    w.btnRemoveStartup->click();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(w.btnRemoveStartup->isEnabled());
    EXPECT_EQ(w.lblStartupState->text().toStdString(), "KLOM does not start when you log in.");
    // Nothing written to the settings, no message either way (the fixture fails on one).
    QTest::mouseClick(w.btnCancel, Qt::LeftButton);
}

TEST_F(OptionsTest, SomethingElseInThePlaceOfTheEntryIsLeftAlone)
{
    const std::string file = env.root.string() + "/config/autostart/klom.desktop";
    // What stands at the entry's name, and whether it is still that after Add and Remove.
    struct Case {
        const char* what;
        // An ASSERT inside such a function leaves only the function, not the test, which is why
        // the state is checked again through stillThere.
        std::function<void()> make;
        std::function<bool()> stillThere;
    };
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(file + "/inside"); },
         [&] { return std::filesystem::is_directory(file + "/inside"); }},
        // Never opened either, which would block until a writer came.
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         [&] { return std::filesystem::is_fifo(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // mkfifo() creates no parent folders, so the autostart folder must exist first. The
        // obstacle is made before the window opens, so that its first state is tested with it in
        // place.
        std::filesystem::create_directories(env.root.string() + "/config/autostart");
        c.make();
        start("");
        TfrmConfiguration& w = open();
        EXPECT_FALSE(w.btnRemoveStartup->isEnabled()) << "no entry";
        w.btnAdd->click();
        EXPECT_TRUE(c.stillThere());
        EXPECT_EQ(w.lblStartupState->text().toStdString(), "KLOM does not start when you log in.");
        EXPECT_FALSE(w.btnRemoveStartup->isEnabled());
        // Called directly as well, because the button is disabled here and cannot show that the
        // function itself refuses.
        EXPECT_FALSE(RemoveStartupShortcut());
        EXPECT_TRUE(c.stillThere());
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        // remove_all() takes the folder with its content as well as the FIFO, leaving the name
        // free for the next case and for the Add after the loop.
        std::filesystem::remove_all(file);
    }
    // With the name free again, Add writes the entry.
    EXPECT_TRUE(AddStartupShortcut());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_TRUE(RemoveStartupShortcut());
    EXPECT_TRUE(RemoveStartupShortcut()) << "no entry left is what Remove wants";
}
