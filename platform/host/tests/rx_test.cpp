/*
 * Exercises the run-time class registry: the built-in descriptors, their hierarchy and casts, and
 * a custom entity class that is registered, created, cloned and removed. Widget ties its static
 * descriptor gpDesc to the dictionary entry that RegisterWidget makes, so gpDesc and the class
 * dictionary are state shared by the tests. Each test that registers under "KvxWidget" deletes
 * that class and clears gpDesc at its end, so a later test starts with no registration.
 */
#include <gtest/gtest.h>

#include "host/host.h"

namespace {

class Widget : public ZcDbEntity {
 public:
  static ZcRxClass* gpDesc;
  static ZcRxClass* desc() { return gpDesc; }
  ZcRxClass* isA() const override { return gpDesc; }
  static ZcRxObject* Make() {
    // Make builds the object in raw memory from the heap operators and answers nullptr when that
    // allocation fails.
    void* memory = ZcHeapOperators::allocRawMem(sizeof(Widget));
    return memory ? new (memory) Widget() : nullptr;
  }
  static void Destroy(ZcRxObject* object) { delete object; }
};
ZcRxClass* Widget::gpDesc = nullptr;

// Registration as the symbol classes do it: reuse our own descriptor, stop
// on a foreign one of the same name.
void RegisterWidget() {
  if (Widget::gpDesc != nullptr) {
    // With gpDesc set but nothing under the name, neither return nor abort is taken, and the class
    // is registered anew, replacing gpDesc.
    ZcRxObject* found = zcrxClassDictionary()->at("KvxWidget");
    if (found == Widget::gpDesc) return;
    if (found != nullptr) zcrx_abort("Class mismatch");
  }
  // The test reads these back: 27 and 25 as the class version, 3071 as the proxy flags.
  Widget::gpDesc = newZcRxClass("KvxWidget", "GxDbEntity", 27, 25, 3071, &Widget::Make, "KVXWIDGET",
                                "KVX_SYMSERVICE", nullptr, &Widget::Destroy);
}

TEST(RunTimeClasses, BuiltInClassesKnowTheirPlaceInTheHierarchy) {
  // The class dictionary is itself an entry of the system registry, and the cast checks that it
  // really is a dictionary.
  ZcRxObject* line = zcrxSysRegistry()->at("ClassDictionary");
  ASSERT_NE(ZcRxDictionary::cast(line), nullptr);
  EXPECT_EQ(zcrxClassDictionary()->at("ZcDbLine"), ZcDbLine::desc());

  ZcDbLine l;
  ZcDbText t;
  EXPECT_EQ(l.isA(), ZcDbLine::desc());
  EXPECT_TRUE(l.isKindOf(ZcDbCurve::desc()));
  EXPECT_TRUE(l.isKindOf(ZcDbEntity::desc()));
  EXPECT_TRUE(l.isKindOf(ZcRxObject::desc()));
  EXPECT_FALSE(l.isKindOf(ZcDbText::desc()));
  EXPECT_EQ(ZcDbLine::cast(&l), &l);
  EXPECT_EQ(ZcDbLine::cast(&t), nullptr);
  EXPECT_EQ(ZcDbLine::cast(nullptr), nullptr);
  EXPECT_STREQ(ZcDbArc::desc()->dxfName(), "ARC");

  ZcRxObject* made = ZcDbCircle::desc()->create();
  ASSERT_NE(ZcDbCircle::cast(made), nullptr);
  delete made;
  EXPECT_EQ(ZcDbEntity::desc()->create(), nullptr);  // abstract
}

TEST(RunTimeClasses, CustomClassRegistersUnderTheEntityBaseAndKeepsItsFacts) {
  RegisterWidget();
  ZcRxClass* cls = Widget::desc();
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(zcrxClassDictionary()->at("KvxWidget"), cls);
  EXPECT_EQ(cls->myParent(), ZcDbEntity::desc());  // "GxDbEntity" names the entity base
  EXPECT_EQ(cls->proxyFlags(), 3071);
  EXPECT_STREQ(cls->dxfName(), "KVXWIDGET");
  EXPECT_STREQ(cls->appName(), "KVX_SYMSERVICE");
  int dwg = 0, maintenance = 0;
  cls->getClassVersion(dwg, maintenance);
  EXPECT_EQ(dwg, 27);
  EXPECT_EQ(maintenance, 25);

  ZcRxObject* made = cls->create();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isKindOf(ZcDbEntity::desc()));
  ZcDbEntity* entity = ZcDbEntity::cast(made);
  ASSERT_NE(entity, nullptr);
  ZcRxObject* copy = entity->clone();  // through the drawing filer
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->isA(), cls);
  cls->destroy(copy);
  cls->destroy(made);

  RegisterWidget();  // a second registration finds its own descriptor
  EXPECT_EQ(Widget::desc(), cls);

  deleteZcRxClass(cls);
  EXPECT_EQ(zcrxClassDictionary()->at("KvxWidget"), nullptr);
  // The descriptor went with deleteZcRxClass, so the static is cleared to keep a later
  // RegisterWidget from comparing the dictionary's entry against it.
  Widget::gpDesc = nullptr;
}

TEST(RunTimeClasses, AbortIsAnObservableFatalError) {
  try {
    zcrx_abort("Class %s", "mismatch");
    FAIL() << "zcrx_abort returned";
  } catch (const ZcRxFatalError& e) {
    EXPECT_STREQ(e.what(), "Class mismatch");
  }
  // A foreign descriptor under our class name stops the registration.
  ZcRxClass* foreign = newZcRxClass("KvxWidget", "GxDbEntity");
  // gpDesc now differs from the descriptor registered under "KvxWidget", so RegisterWidget finds a
  // foreign one and reaches zcrx_abort.
  Widget::gpDesc = ZcDbLine::desc();
  EXPECT_THROW(RegisterWidget(), ZcRxFatalError);
  EXPECT_THROW(newZcRxClass("KvxWidget", "GxDbEntity"), ZcRxFatalError);  // a name is registered once
  deleteZcRxClass(foreign);
  Widget::gpDesc = nullptr;
  deleteZcRxClass(ZcDbLine::desc());  // built-in classes stay
  EXPECT_EQ(zcrxClassDictionary()->at("ZcDbLine"), ZcDbLine::desc());
}

}  // namespace
