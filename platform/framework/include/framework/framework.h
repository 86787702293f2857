// The class-library framework in one include.
#pragma once

#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/ctrls.h"
#include "framework/dialog.h"
#include "framework/dlgdriver.h"
#include "framework/exceptions.h"
#include "framework/gdi.h"
#include "framework/menu.h"
#include "framework/msgbox.h"
#include "framework/resources.h"
#include "framework/types.h"
#include "framework/uidriver.h"
#include "framework/view.h"
#include "framework/wintypes.h"
#include "framework/wnd.h"
