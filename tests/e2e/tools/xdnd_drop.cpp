// Drops a list of addresses (text/uri-list) onto an X window the way a file
// manager's drag does, speaking the drag-and-drop protocol itself: enter,
// one position, drop, the data on request, and the target's "finished".
// xdotool moves the pointer but cannot be a drag source; this needs no
// pointer at all.
//
//   kestrum_xdnd_drop WINDOW X Y URI...
//
// WINDOW is the target's top-level window id, (X, Y) the drop point in
// screen pixels. Exit status 0 when the target accepted and finished the
// drop, 2 when it refused it, 3 on a timeout, 1 on bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

Display* dpy;
Window source, target;
Atom aAware, aEnter, aPosition, aStatus, aDrop, aFinished, aLeave, aSelection, aCopy, aUriList;

void Send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XFlush(dpy);
}

// Hands the list to a requestor converting the drag selection.
void Answer(const XSelectionRequestEvent& r, const std::string& data) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = dpy;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = None;
  if (r.target == aUriList) {
    const Atom prop = r.property != None ? r.property : r.target;
    XChangeProperty(dpy, r.requestor, prop, aUriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    reply.xselection.property = prop;
  }
  XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
  XFlush(dpy);
}

// Protocol version the target announces (0: not a drop target).
long AwareVersion() {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* prop = nullptr;
  long version = 0;
  if (XGetWindowProperty(dpy, target, aAware, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &prop) ==
          Success &&
      prop && n == 1 && format == 32)
    version = *reinterpret_cast<long*>(prop);
  if (prop) XFree(prop);
  return version;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s WINDOW X Y URI...\n", argv[0]);
    return 1;
  }
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  target = Window(std::strtoul(argv[1], nullptr, 0));
  const long x = std::atol(argv[2]), y = std::atol(argv[3]);
  std::string data;
  for (int i = 4; i < argc; ++i) data += std::string(argv[i]) + "\r\n";

  aAware = XInternAtom(dpy, "XdndAware", False);
  aEnter = XInternAtom(dpy, "XdndEnter", False);
  aPosition = XInternAtom(dpy, "XdndPosition", False);
  aStatus = XInternAtom(dpy, "XdndStatus", False);
  aDrop = XInternAtom(dpy, "XdndDrop", False);
  aFinished = XInternAtom(dpy, "XdndFinished", False);
  aLeave = XInternAtom(dpy, "XdndLeave", False);
  aSelection = XInternAtom(dpy, "XdndSelection", False);
  aCopy = XInternAtom(dpy, "XdndActionCopy", False);
  aUriList = XInternAtom(dpy, "text/uri-list", False);

  const long version = AwareVersion();
  if (version < 3) {
    std::fprintf(stderr, "window 0x%lx is no drop target\n", target);
    return 2;
  }
  source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, aSelection, source, CurrentTime);

  const long v = version < 5 ? version : 5;
  Send(aEnter, v << 24, long(aUriList), None, None);
  Send(aPosition, 0, (x << 16) | (y & 0xffff), CurrentTime, long(aCopy));

  enum { kWaitStatus, kWaitFinished } state = kWaitStatus;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!XPending(dpy)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == SelectionRequest) {
      Answer(e.xselectionrequest, data);
    } else if (e.type == ClientMessage && e.xclient.message_type == aStatus && state == kWaitStatus) {
      if (!(e.xclient.data.l[1] & 1)) {
        Send(aLeave, 0, 0, 0, 0);
        std::fprintf(stderr, "the target refused the drop\n");
        return 2;
      }
      Send(aDrop, 0, CurrentTime, 0, 0);
      state = kWaitFinished;
    } else if (e.type == ClientMessage && e.xclient.message_type == aFinished) {
      // Protocol 5 tells whether the target took the data.
      const bool taken = v < 5 || (e.xclient.data.l[1] & 1);
      XDestroyWindow(dpy, source);
      XCloseDisplay(dpy);
      return taken ? 0 : 2;
    }
  }
  std::fprintf(stderr, "no answer from window 0x%lx\n", target);
  return 3;
}
