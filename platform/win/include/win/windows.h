// Everything of the Windows stand-in in one include.
#pragma once

#include "win/errors.h"
#include "win/keyboard.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/shell.h"
