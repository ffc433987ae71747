// SPDX-License-Identifier: MIT
#include "app/ApplicationIcon.h"

QIcon applicationIcon()
{
    // The 32-pixel picture is the one of the window's design; the others are
    // drawn for their own sizes rather than scaled from it. The sizes are the
    // build's list, from which it also builds them in and installs them.
    QIcon icon(QStringLiteral(":/q9editor/q9editor.png"));
    for (const int size : {Q9_ICON_SIZES}) {
        if (size != 32)
            icon.addFile(QStringLiteral(":/q9editor/q9editor-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
