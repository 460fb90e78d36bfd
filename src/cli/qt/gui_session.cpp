#include "cli/qt/gui_session.h"

#include <cstdlib>
#include <filesystem>

GuiSession::GuiSession()
{
    if (QGuiApplication::instance() != nullptr)
        return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        std::error_code error;
        const auto temp = std::filesystem::temp_directory_path(error);
        // mkdtemp makes it 0700 and ours, as Qt wants a runtime folder.
        std::string pattern = ((error ? "/tmp" : temp) / "tensa42-cli-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            runtimeFolder_ = pattern;
            ::setenv("XDG_RUNTIME_DIR", runtimeFolder_.c_str(), 1);
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "tensa42-cli";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
}

GuiSession::~GuiSession()
{
    app_.reset();
    if (!runtimeFolder_.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder_, ignored);
    }
}
