#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

// The server's small pictures, drawn at run time so that no binary files travel with the sources.
namespace kelmarin::pictures {

// The notification icon's animation: seven 16 x 16 frames shown in turn.
std::vector<QPixmap> trayFrames();

enum class MenuPicture
{
    Configurator,
    Backup,
    Restore,
    CloseServer
};
QIcon menuPicture(MenuPicture picture);

QIcon passwordDialogIcon();      // the window icon of the password dialog
QPixmap newPasswordDecoration(); // the key in the corner of the new-password dialog

} // namespace kelmarin::pictures
