// An empty form created at start and never shown: the update check reports
// through message boxes and the settings panel instead. Main thread only.
#pragma once

#include <string>

class TForm_CheckForUpdate {
 public:
  std::string Caption = "Check For Update";
  int ClientWidth = 684;
  int ClientHeight = 391;
};

extern TForm_CheckForUpdate* Form_CheckForUpdate;
