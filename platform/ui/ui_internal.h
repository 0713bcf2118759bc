// Shared by the platform window and dialog sources only.
#pragma once

typedef struct _GtkWindow GtkWindow;

namespace kestrum::ui {

// The main form's window while it exists (parent of dialogs), else null.
GtkWindow* MainGtkWindow();

}  // namespace kestrum::ui
