// A host session fed by a test's lines, with a new drawing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/host.h"

class HostSession : public ::testing::Test {
 protected:
  void SetUp() override { session = std::make_unique<kvx::host::Session>(input); }
  void TearDown() override { session.reset(); }

  // Runs the lines as typed input until they run out.
  void Run(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) input.Push(line);
    session->Run();
  }
  void Type(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) input.Push(line);
  }
  const std::string& Transcript() const { return session->Transcript(); }
  size_t Failures() const { return session->Failures().size(); }
  ZcDbDatabase* Db() const { return curDoc()->database(); }

  // Appends an entity to model space and closes it.
  ZcDbObjectId Append(ZcDbEntity* entity) {
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, Db()->modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    ZcDbObjectId id;
    EXPECT_EQ(space->appendZcDbEntity(id, entity), Zcad::eOk);
    entity->close();
    space->close();
    return id;
  }

  kvx::QueueLineSource input;
  std::unique_ptr<kvx::host::Session> session;
};

// Whether the texts come in this order in `text`.
inline ::testing::AssertionResult InOrder(const std::string& text, std::initializer_list<std::string> parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    size_t found = text.find(part, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << part << "\" not found in order in:\n" << text;
    at = found + part.size();
  }
  return ::testing::AssertionSuccess();
}
