// Painters of the panel, the rollouts and the drawn pointer.
#include "rui/win/ruiwin.h"

void ruiwin_DrawPanel(TRUI_Control*, void*) {}
void ruiwin_DrawRollout(TRUI_Control*, void*) {}
void ruiwin_DrawCursor(int, int, int, int, _RUIWIN_DRAW_STRUCT*) {}
