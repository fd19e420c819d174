// Entry of the test programs that build windows: one QApplication for the whole program.
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit wants a runtime folder of the user's own from its start (KlomTestEnv gives
    // each test another one later); without it every test prints a warning.
    std::string runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        char pattern[] = "/tmp/klom-runtime-XXXXXX";
        if (const char* made = mkdtemp(pattern)) {
            runtime = made;
            setenv("XDG_RUNTIME_DIR", made, 1);
        }
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return result;
}
