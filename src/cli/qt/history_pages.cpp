// The athlete report and team pages of "tensa42-cli db report" and "db team -o", written as the
// program writes them.

#include "cli/cli_page_pictures.h"
#include "cli/qt/gui_session.h"
#include "gui/toolkit/page_pictures.h"

#include <QCoreApplication>

namespace {

std::unique_ptr<QCoreApplication> makeGuiApplication()
{
    return QuietGuiApplication::make();
}

bool write(const std::string& path, const PagePictureCounter& pages, const PagePictureDrawer& draw,
           std::string& error)
{
    return writePageFile(path, pages, draw, error);
}

const bool registered = [] {
    pagePictureSupport().makeApplication = &makeGuiApplication;
    pagePictureSupport().write = &write;
    return true;
}();

} // namespace
