#pragma once

// A numeric locale with a decimal comma for the tests. scripts/setup.sh installs de_DE.UTF-8;
// on a machine without it the locale is compiled into a temporary folder with localedef and
// reached through LOCPATH, which child processes inherit.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>

inline const char* decimalCommaLocale()
{
    static const char* const name = [] {
        for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8"}) {
            const char* previous = std::setlocale(LC_NUMERIC, nullptr);
            const std::string saved = previous ? previous : "C";
            if (std::setlocale(LC_NUMERIC, candidate) != nullptr) {
                std::setlocale(LC_NUMERIC, saved.c_str());
                return candidate;
            }
        }
        std::string dir =
            (std::filesystem::temp_directory_path() / "tensa42-locales-XXXXXX").string();
        if (mkdtemp(dir.data()) == nullptr)
            return static_cast<const char*>(nullptr);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return static_cast<const char*>(nullptr);
        setenv("LOCPATH", dir.c_str(), 1);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
            return static_cast<const char*>(nullptr);
        std::setlocale(LC_NUMERIC, "C");
        return "de_DE.UTF-8";
    }();
    return name;
}

// Sets LC_NUMERIC for the scope of a test and puts "C" back afterwards.
class NumericLocale
{
  public:
    explicit NumericLocale(const char* name) : ok_(std::setlocale(LC_NUMERIC, name) != nullptr) {}
    ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
    NumericLocale(const NumericLocale&) = delete;
    NumericLocale& operator=(const NumericLocale&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};
