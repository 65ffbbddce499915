#pragma once
// The layer as the program uses it: the application, the form and the
// dialogs.

#include "windows/forms/Application.h"
#include "windows/forms/Dialogs.h"
#include "windows/forms/Form.h"
