#include "cli/qt/gui_session.h"

#include <cstdlib>
#include <filesystem>

std::unique_ptr<QuietGuiApplication> QuietGuiApplication::make()
{
    std::string runtimeFolder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        std::error_code error;
        const auto temp = std::filesystem::temp_directory_path(error);
        // mkdtemp makes it 0700 and ours, as Qt wants a runtime folder.
        std::string pattern = ((error ? "/tmp" : temp) / "tensa42-cli-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            runtimeFolder = pattern;
            ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        }
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "tensa42-cli";
    static char* argv[] = {name, nullptr};
    return std::unique_ptr<QuietGuiApplication>(
        new QuietGuiApplication(argc, argv, std::move(runtimeFolder)));
}

QuietGuiApplication::QuietGuiApplication(int& argc, char** argv, std::string runtimeFolder)
    : QGuiApplication(argc, argv), runtimeFolder_(std::move(runtimeFolder))
{
}

QuietGuiApplication::~QuietGuiApplication()
{
    if (!runtimeFolder_.empty()) {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(runtimeFolder_, ignored);
    }
}

GuiSession::GuiSession()
{
    if (QGuiApplication::instance() == nullptr)
        app_ = QuietGuiApplication::make();
}
