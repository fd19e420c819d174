// Entry of the test programs that build windows: one QApplication for the whole program.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "TempFolder.h"

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit and the libraries under it keep state in the home folder (fontconfig's
    // cache) and want a runtime folder of the user's own from its start: the program gets a
    // folder of its own for both, which goes once the toolkit is gone. KlomTestEnv gives each
    // test other ones and puts these back at its end.
    const std::string folder = klom::test::MakeTempFolder("qt");
    if (!folder.empty()) {
        const std::filesystem::path root = folder;
        std::error_code ignored;
        for (const char* sub : {"home", "cache", "runtime"})
            std::filesystem::create_directory(root / sub, ignored);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all, ignored);
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        if (!std::getenv("XDG_RUNTIME_DIR"))
            setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return result;
}
