/*
 * Implements the system store interface over record lists held in memory by name, so the store
 * reader can be tested without the real system. OpenStore logs each call and hands out an
 * OpenedStore pointing at a name's records. NextRecord walks those records by position and moves a
 * reference from one record to the next. Counters of open stores, live references and encoding
 * reads let a test check that everything handed out came back.
 */
#include "tests/certs/in_memory_system_stores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "runtime/utf.h"

namespace kwz::certs::testing {

InMemorySystemStores::~InMemorySystemStores() = default;

void InMemorySystemStores::Put(const std::string& name, const std::vector<asn1::Bytes>& encodings) {
  Records& records = stores_[Utf8ToUtf16(name)];
  // Putting a name again replaces its records instead of appending to them, and each new record
  // starts with no references.
  records.clear();
  for (const asn1::Bytes& encoded : encodings) records.push_back(std::make_unique<RecordData>(RecordData{encoded, 0}));
}

void InMemorySystemStores::RaiseOnOpen(const std::string& name) { raising_[Utf8ToUtf16(name)] = true; }

SystemStoreApi::Store InMemorySystemStores::OpenStore(StoreProvider provider, std::uint32_t location, bool readOnly,
                                                       const std::u16string& name) {
  opens_.push_back({provider, location, readOnly, Utf16ToUtf8(name)});
  // The call is logged before the throw, so a failing open still appears in Opens().
  if (raising_.count(name)) throw std::runtime_error("the store cannot be reached");
  // Memory-provider opens ignore the name, and all of them share the one empty record list.
  const Records* records = &memoryStore_;
  if (provider != StoreProvider::kMemory) {
    const auto found = stores_.find(name);
    if (found == stores_.end()) return nullptr;
    records = &found->second;
  }
  // OpenedStore objects are kept until the fake is destroyed, so a handle stays valid after
  // CloseStore and a second close can be caught.
  opened_.push_back(std::make_unique<OpenedStore>(OpenedStore{records}));
  ++openStores_;
  return opened_.back().get();
}

SystemStoreApi::Record InMemorySystemStores::NextRecord(Store store, Record previous) {
  auto* opened = static_cast<OpenedStore*>(store);
  EXPECT_FALSE(opened->closed) << "walking a closed store";
  const Records& records = *opened->records;
  size_t next = 0;
  if (previous) {
    const auto at = std::find_if(records.begin(), records.end(),
                                 [previous](const auto& record) { return record.get() == previous; });
    EXPECT_NE(at, records.end()) << "a record of another store";
    // The walk resumes just after previous, so records come back in the order they were put:
    // previous at index 1 yields index 2.
    next = static_cast<size_t>(at - records.begin()) + 1;
    // The walk consumes the caller's reference on previous, including when previous was the last
    // record and nullptr is returned.
    FreeRecord(previous);
  }
  if (next >= records.size()) return nullptr;
  ++records[next]->references;
  ++liveReferences_;
  return records[next].get();
}

std::span<const std::uint8_t> InMemorySystemStores::EncodedCertificate(Record record) {
  const auto* data = static_cast<const RecordData*>(record);
  EXPECT_GT(data->references, 0) << "reading a record nobody references";
  ++encodingReads_;
  return data->encoded;
}

SystemStoreApi::Record InMemorySystemStores::DuplicateRecord(Record record) {
  auto* data = const_cast<RecordData*>(static_cast<const RecordData*>(record));
  EXPECT_GT(data->references, 0) << "duplicating a record nobody references";
  ++data->references;
  ++liveReferences_;
  return record;
}

void InMemorySystemStores::FreeRecord(Record record) noexcept {
  auto* data = const_cast<RecordData*>(static_cast<const RecordData*>(record));
  EXPECT_GT(data->references, 0) << "dropping a reference twice";
  --data->references;
  --liveReferences_;
}

void InMemorySystemStores::CloseStore(Store store) noexcept {
  auto* opened = static_cast<OpenedStore*>(store);
  EXPECT_FALSE(opened->closed) << "closing a store twice";
  opened->closed = true;
  --openStores_;
}

}  // namespace kwz::certs::testing
