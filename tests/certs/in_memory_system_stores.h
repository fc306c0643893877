#pragma once
// InMemorySystemStores: system stores held in memory for the store reader's
// tests. Stores are put in by name with their records in walk order; a name
// that was not put in does not open. It records every open and counts the
// references and open stores it has handed out, so that a test can check
// that everything went back.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "certs/asn1/bytes.h"
#include "certs/system_store_api.h"

namespace kwz::certs::testing {

class InMemorySystemStores : public SystemStoreApi {
 public:
  ~InMemorySystemStores() override;

  // A store that opens under name (UTF-8), with one record per encoding.
  void Put(const std::string& name, const std::vector<asn1::Bytes>& encodings);
  // Opening that name raises an error instead.
  void RaiseOnOpen(const std::string& name);

  struct OpenCall {
    StoreProvider provider;
    std::uint32_t location;
    bool readOnly;
    std::string name;  // UTF-8
  };
  const std::vector<OpenCall>& Opens() const noexcept { return opens_; }
  int OpenStores() const noexcept { return openStores_; }
  // Record references handed out and not dropped yet.
  int LiveReferences() const noexcept { return liveReferences_; }
  // How often a record's encoding was read (once per decoding).
  int EncodingReads() const noexcept { return encodingReads_; }

  Store OpenStore(StoreProvider provider, std::uint32_t location, bool readOnly,
                  const std::u16string& name) override;
  Record NextRecord(Store store, Record previous) override;
  std::span<const std::uint8_t> EncodedCertificate(Record record) override;
  Record DuplicateRecord(Record record) override;
  void FreeRecord(Record record) noexcept override;
  void CloseStore(Store store) noexcept override;

 private:
  struct RecordData {
    asn1::Bytes encoded;
    int references = 0;
  };
  using Records = std::vector<std::unique_ptr<RecordData>>;
  struct OpenedStore {
    const Records* records;
    bool closed = false;
  };

  std::map<std::u16string, Records> stores_;
  std::map<std::u16string, bool> raising_;
  Records memoryStore_;  // every memory store is empty
  std::vector<std::unique_ptr<OpenedStore>> opened_;
  std::vector<OpenCall> opens_;
  int openStores_ = 0;
  int liveReferences_ = 0;
  int encodingReads_ = 0;
};

}  // namespace kwz::certs::testing
