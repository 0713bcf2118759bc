/*
 * Holds the global update-form pointer, which main creates and deletes.
 */
#include "app/Unit_CheckForUpdate.h"

TForm_CheckForUpdate* Form_CheckForUpdate = nullptr;
