#pragma once
// The layer as the program uses it: the application, the form, the
// dialogs and the screen's resolution.

#include "windows/forms/Application.h"
#include "windows/forms/Dialogs.h"
#include "windows/forms/Form.h"
#include "windows/forms/Scaling.h"
