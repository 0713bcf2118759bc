// Shared by the platform window and dialog sources only.
#pragma once

typedef struct _GtkWindow GtkWindow;
typedef struct _GdkEventScroll GdkEventScroll;

namespace kestrum::ui {

// The main form's window while it exists (parent of dialogs), else null.
GtkWindow* MainGtkWindow();

// True while a modal dialog or a menu holds the input (a GTK grab) or the
// main form is disabled: work that would change the program's state waits.
bool UiBusy();

// Wheel units of a scroll event: +-120 per notch, smooth scrolling through
// the remainder in *rest; 0 for sideways scrolling.
int WheelDelta(const GdkEventScroll* e, double* rest);

}  // namespace kestrum::ui
