// Painters of the controls.
#include "rui/win/ruiwin.h"

void ruiwin_DrawGroupBox(TRUI_Control*, void*) {}
void ruiwin_DrawButton(TRUI_Control*, void*) {}
void ruiwin_DrawButton_Label(TRUI_Control*, void*) {}
void ruiwin_DrawCheckBox(TRUI_Control*, void*) {}
void ruiwin_DrawTrackBar(TRUI_Control*, void*) {}
void ruiwin_DrawRadioGroup(TRUI_Control*, void*) {}
void ruiwin_DrawXYController(TRUI_Control*, void*) {}
void ruiwin_DrawSpinner(TRUI_Control*, void*) {}
