// The command stack: the commands that plug-in modules add, in named groups.
// The host finds a command by its global or its local name, without regard
// to letter case, and runs its function when the user types the name.
#pragma once

#include <string>
#include <vector>

#include "host/runtime/rx.h"

#define ZCRX_COMMAND_STACK "ZCAD_REGISTERED_COMMANDS"

// Command flags.
#define ZCRX_CMD_MODAL 0x00000000
#define ZCRX_CMD_TRANSPARENT 0x00000001
#define ZCRX_CMD_USEPICKSET 0x00000002
#define ZCRX_CMD_REDRAW 0x00000004
#define ZCRX_CMD_NOPERSPECTIVE 0x00000008
#define ZCRX_CMD_NOMULTIPLE 0x00000010
#define ZCRX_CMD_NOTILEMODE 0x00000020
#define ZCRX_CMD_NOPAPERSPACE 0x00000040
#define ZCRX_CMD_SESSION 0x00200000

typedef void (*ZcRxFunctionPtr)();
class ZcEdUIContext;

class KVX_PLATFORM_API ZcEdCommand : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcEdCommand);
  ZcRxFunctionPtr functionAddr() const { return m_function; }
  int commandFlags() const { return m_flags; }
  const char* globalName() const { return m_global.c_str(); }
  const char* localName() const { return m_local.c_str(); }
  const char* groupName() const { return m_group.c_str(); }
  int functionCode() const { return m_fcode; }
  ZcEdUIContext* UIContext() const { return m_context; }
  HINSTANCE resourceHandle() const { return m_resource; }

 private:
  friend class ZcEdCommandStack;
  ZcEdCommand() = default;
  std::string m_group, m_global, m_local;
  int m_flags = 0, m_fcode = -1;
  ZcRxFunctionPtr m_function = nullptr;
  ZcEdUIContext* m_context = nullptr;
  HINSTANCE m_resource = nullptr;
};

class KVX_PLATFORM_API ZcEdCommandStack : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcEdCommandStack);
  ~ZcEdCommandStack() override;
  // Adds a command to a group (the group comes into being with its first
  // command). Refused: empty names, names with blanks, no function
  // (eInvalidInput); a global or local name that already names a command
  // (eDuplicateKey). `commandRet`, when given, receives the command.
  virtual Zcad::ErrorStatus addCommand(const char* groupName, const char* globalName, const char* localName,
                                       int commandFlags, ZcRxFunctionPtr function,
                                       ZcEdUIContext* uiContext = nullptr, int fcode = -1,
                                       HINSTANCE resourceHandle = nullptr, ZcEdCommand** commandRet = nullptr);
  // The command of that global or local name; null when there is none.
  virtual ZcEdCommand* lookupCmd(const char* name) const;
  virtual Zcad::ErrorStatus removeCmd(const char* groupName, const char* globalName);
  // Removes every command of the group; eKeyNotFound when it has none.
  virtual Zcad::ErrorStatus removeGroup(const char* groupName);
  // Every command, in the order they were added.
  const std::vector<ZcEdCommand*>& commands() const { return m_commands; }
  int commandCount() const { return static_cast<int>(m_commands.size()); }
  bool hasGroup(const char* groupName) const;

 private:
  std::vector<ZcEdCommand*> m_commands;  // in the order they were added
};

#define zcedRegCmds ZcEdCommandStack::cast(zcrxSysRegistry()->at(ZCRX_COMMAND_STACK))

namespace kvx {
namespace host {

// A command tells the host that it failed, having told the user why: the
// host learns it as it learns of a command that throws, but the command
// goes on to its end (it releases what it holds, it may say more). A script
// line whose command failed fails ("Command KXCOM failed: <reason>"), so
// the run ends with status 1; the first reason a command tells stands. A
// double-click counts as a command: the handlers and reactors it runs tell
// the same way. Told outside a command, it changes nothing. A box that only
// informs, after which the command goes on and succeeds, is no failure.
KVX_PLATFORM_API void FailCommand(const char* reason);

}  // namespace host
}  // namespace kvx
