/* SPDX-License-Identifier: MIT */
/* wmclose WINDOWID: asks a window to close the way a window manager does,
 * with a WM_PROTOCOLS / WM_DELETE_WINDOW client message. Under a bare Xvfb
 * there is no window manager to do it. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

static int failed;

static int onError(Display *display, XErrorEvent *error)
{
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "wmclose: X error: %s\n", text);
    failed = 1;
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: wmclose WINDOWID\n");
        return 2;
    }
    char *end = NULL;
    errno = 0;
    const unsigned long id = strtoul(argv[1], &end, 0);
    if (errno != 0 || end == argv[1] || *end != '\0' || id == 0) {
        fprintf(stderr, "wmclose: not a window id: %s\n", argv[1]);
        return 2;
    }

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "wmclose: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(onError);

    const Window window = (Window)id;
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    /* A window manager sends the message only to windows that take part in
     * the protocol; a window that does not would be killed instead. */
    Atom *list = NULL;
    int count = 0;
    int takesPart = 0;
    if (XGetWMProtocols(display, window, &list, &count)) {
        for (int i = 0; i < count; ++i)
            if (list[i] == deleteWindow)
                takesPart = 1;
        XFree(list);
    }
    XSync(display, False);
    if (failed) {
        XCloseDisplay(display);
        return 1;
    }
    if (!takesPart) {
        fprintf(stderr, "wmclose: window 0x%lx does not take WM_DELETE_WINDOW\n", id);
        XCloseDisplay(display);
        return 1;
    }

    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}
