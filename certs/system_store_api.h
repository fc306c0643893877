#pragma once
// SystemStoreApi: the operations of the system's certificate stores that the
// store reader needs, behind an interface of our own, so that the reader is
// built and tested without Windows. On Windows they are the crypt32 store
// functions (CryptoApiSystemStores); tests put in stores held in memory.
//
// Handles are opaque. A record is one certificate of a store; every record
// handle the interface hands out is a reference that its receiver drops with
// FreeRecord (or hands back to NextRecord). A store handle is closed with
// CloseStore. The scoped owners below do both.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace kwz::certs {

// System store locations, the values the store-opening call takes.
namespace store_location {
inline constexpr std::uint32_t kCurrentService = 0x00040000;
inline constexpr std::uint32_t kCurrentUser = 0x00010000;
inline constexpr std::uint32_t kCurrentUserGroupPolicy = 0x00070000;
inline constexpr std::uint32_t kLocalMachine = 0x00020000;
inline constexpr std::uint32_t kLocalMachineEnterprise = 0x00090000;
inline constexpr std::uint32_t kLocalMachineGroupPolicy = 0x00080000;
inline constexpr std::uint32_t kServices = 0x00050000;
inline constexpr std::uint32_t kUsers = 0x00060000;
}  // namespace store_location

enum class StoreProvider {
  kSystem,    // a system store by name ("My")
  kPhysical,  // a physical store inside a system store ("My\.Default")
  kMemory,    // a new, empty store in memory; name, location and read-only unused
};

class SystemStoreApi {
 public:
  using Store = void*;         // null: none
  using Record = const void*;  // null: none

  virtual ~SystemStoreApi() = default;

  // Opens a store with the encoding of X.509 certificates and no
  // cryptographic provider; null when it cannot be opened. A missing store
  // is created unless readOnly is set.
  virtual Store OpenStore(StoreProvider provider, std::uint32_t location, bool readOnly,
                          const std::u16string& name) = 0;
  // The record after previous (the first when previous is null), or null
  // after the last. Drops the reference previous was.
  virtual Record NextRecord(Store store, Record previous) = 0;
  // The record's encoded certificate; valid while the record is referenced.
  virtual std::span<const std::uint8_t> EncodedCertificate(Record record) = 0;
  // A further reference to the record.
  virtual Record DuplicateRecord(Record record) = 0;
  virtual void FreeRecord(Record record) noexcept = 0;
  // Closes the store (no forced close: records still referenced stay valid).
  virtual void CloseStore(Store store) noexcept = 0;
};

// One reference to a record, dropped on scope exit.
class ScopedSystemRecord {
 public:
  ScopedSystemRecord() noexcept = default;
  ScopedSystemRecord(SystemStoreApi& api, SystemStoreApi::Record record) noexcept : api_(&api), record_(record) {}
  ScopedSystemRecord(ScopedSystemRecord&& other) noexcept
      : api_(other.api_), record_(std::exchange(other.record_, nullptr)) {}
  ScopedSystemRecord& operator=(ScopedSystemRecord&& other) noexcept {
    if (this != &other) {
      reset();
      api_ = other.api_;
      record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
  }
  ~ScopedSystemRecord() { reset(); }

  SystemStoreApi::Record get() const noexcept { return record_; }
  SystemStoreApi::Record release() noexcept { return std::exchange(record_, nullptr); }
  void reset() noexcept {
    if (record_) api_->FreeRecord(std::exchange(record_, nullptr));
  }

 private:
  SystemStoreApi* api_ = nullptr;
  SystemStoreApi::Record record_ = nullptr;
};

// An open store (or none), closed on scope exit.
class ScopedSystemStore {
 public:
  ScopedSystemStore() noexcept = default;
  ScopedSystemStore(SystemStoreApi& api, SystemStoreApi::Store store) noexcept : api_(&api), store_(store) {}
  ScopedSystemStore(ScopedSystemStore&& other) noexcept
      : api_(other.api_), store_(std::exchange(other.store_, nullptr)) {}
  ScopedSystemStore& operator=(ScopedSystemStore&& other) noexcept {
    if (this != &other) {
      reset();
      api_ = other.api_;
      store_ = std::exchange(other.store_, nullptr);
    }
    return *this;
  }
  ~ScopedSystemStore() { reset(); }

  SystemStoreApi::Store get() const noexcept { return store_; }
  explicit operator bool() const noexcept { return store_ != nullptr; }
  void reset() noexcept {
    if (store_) api_->CloseStore(std::exchange(store_, nullptr));
  }

 private:
  SystemStoreApi* api_ = nullptr;
  SystemStoreApi::Store store_ = nullptr;
};

}  // namespace kwz::certs
