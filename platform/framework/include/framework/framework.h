// The class-library framework in one include.
#pragma once

#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/exceptions.h"
#include "framework/msgbox.h"
#include "framework/types.h"
#include "framework/uidriver.h"
