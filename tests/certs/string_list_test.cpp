// The store-name list: what counts as one change.

#include <gtest/gtest.h>

#include <functional>

#include "certs/string_list.h"
#include "runtime/exception.h"

namespace kwz::certs {
namespace {

TEST(StringList, EachCompletedChangeIsReportedOnce) {
  // Each case starts from a one-item list, so Delete(0) and Clear have something to remove, and it
  // counts the OnChange calls caused by its edit alone.
  const struct {
    const char* name;
    std::function<void(StringList&)> edit;
    int changes;
  } cases[] = {
      {"add", [](StringList& l) { l.Add("CA"); }, 1},
      {"delete", [](StringList& l) { l.Delete(0); }, 1},
      {"clear", [](StringList& l) { l.Clear(); }, 1},
      {"replace the whole list", [](StringList& l) { l.Assign({"A", "B", "C"}); }, 1},
      {"clearing twice changes once", [](StringList& l) { l.Clear(), l.Clear(); }, 1},
      {"edits inside nested updates count once, at the end",
       [](StringList& l) {
         // The inner EndUpdate reports nothing; the outer one reports the add and the delete
         // together as one change.
         l.BeginUpdate(), l.BeginUpdate(), l.Add("A"), l.EndUpdate(), l.Delete(0), l.EndUpdate();
       },
       1},
      {"an update without edits is no change", [](StringList& l) { l.BeginUpdate(), l.EndUpdate(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringList list;
    list.Add("My");
    int changes = 0;
    // Set after the setup Add, so that change is not counted.
    list.OnChange = [&] { ++changes; };
    c.edit(list);
    EXPECT_EQ(changes, c.changes);
  }
}

TEST(StringList, IndexesOutsideTheList) {
  StringList list;
  list.Add("My");
  EXPECT_EQ(list[0], "My");
  // The index just before the first item and the one just past the last are both rejected, by
  // Delete and by operator[] alike, with the index in the message.
  for (int index : {-1, 1}) {
    SCOPED_TRACE(index);
    try {
      list.Delete(index);
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
    EXPECT_THROW(list[index], EListError);
  }
  // The failed deletes removed nothing.
  EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace kwz::certs
