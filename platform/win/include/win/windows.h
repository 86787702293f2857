// Everything of the Windows stand-in in one include.
#pragma once

#include "win/base.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/help.h"
#include "win/keyboard.h"
#include "win/module.h"
#include "win/path.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/textfile.h"
