#pragma once
// Registries for the association's tests: one held in memory, and a watcher
// that stands in front of any registry (the system's one included), logs
// the writes and the shell notices, and refuses access where told to, as
// Windows does to a user without administrator rights.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desktop/classes_registry.h"

namespace kwz::desktop::testing {

class InMemoryClassesRegistry : public ClassesRegistry {
 public:
  using Path = std::pair<ClassesView, std::string>;
  // Every key that exists, with its default value.
  std::map<Path, DefaultValue> keys;

  void SetText(ClassesView view, const std::string& path, const std::string& text) {
    keys[{view, path}] = {DefaultValue::Kind::kText, text};
  }
  bool Exists(ClassesView view, const std::string& path) const { return keys.count({view, path}) > 0; }

  OpenedKey CreateKey(ClassesView view, const std::string& path) override {
    for (size_t cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1)) {
      keys.try_emplace({view, path.substr(0, cut)});
    }
    keys.try_emplace({view, path});
    return {std::make_unique<Key>(keys[{view, path}]), kErrorSuccess};
  }
  bool DeleteTree(ClassesView view, const std::string& path) noexcept override {
    bool found = false;
    for (auto it = keys.begin(); it != keys.end();) {
      const bool below =
          it->first.first == view && (it->first.second == path || it->first.second.rfind(path + "\\", 0) == 0);
      found |= below;
      it = below ? keys.erase(it) : std::next(it);
    }
    return found;
  }
  void NotifyAssociationsChanged() override {}

 private:
  class Key : public ClassesKey {
   public:
    explicit Key(DefaultValue& value) : value_(value) {}
    DefaultValue ReadDefault() override { return value_; }
    long WriteDefault(const std::string& text) override {
      value_ = {DefaultValue::Kind::kText, text};
      return kErrorSuccess;
    }

   private:
    DefaultValue& value_;
  };
};

class WatchingRegistry : public ClassesRegistry {
 public:
  explicit WatchingRegistry(ClassesRegistry& inner) : inner_(inner) {}

  // What was written, "<view>:<path>=<value>" with the view "root" or "user".
  std::vector<std::string> writes;
  int notifications = 0;
  // Views whose keys cannot be opened or created, and the error they give.
  std::set<ClassesView> refusedViews;
  long refusal = kErrorAccessDenied;
  // Keys that open but refuse writing ("<view>:<path>").
  std::set<std::string> readOnlyKeys;

  static std::string Name(ClassesView view, const std::string& path) {
    return (view == ClassesView::kClassesRoot ? "root:" : "user:") + path;
  }

  OpenedKey CreateKey(ClassesView view, const std::string& path) override {
    if (refusedViews.count(view)) return {nullptr, refusal};
    OpenedKey opened = inner_.CreateKey(view, path);
    if (opened.key) opened.key = std::make_unique<Key>(*this, Name(view, path), std::move(opened.key));
    return opened;
  }
  bool DeleteTree(ClassesView view, const std::string& path) noexcept override { return inner_.DeleteTree(view, path); }
  void NotifyAssociationsChanged() override {
    ++notifications;
    inner_.NotifyAssociationsChanged();
  }

 private:
  class Key : public ClassesKey {
   public:
    Key(WatchingRegistry& owner, std::string name, std::unique_ptr<ClassesKey> inner)
        : owner_(owner), name_(std::move(name)), inner_(std::move(inner)) {}
    DefaultValue ReadDefault() override { return inner_->ReadDefault(); }
    long WriteDefault(const std::string& text) override {
      if (owner_.readOnlyKeys.count(name_)) return kErrorAccessDenied;
      const long result = inner_->WriteDefault(text);
      if (result == kErrorSuccess) owner_.writes.push_back(name_ + "=" + text);
      return result;
    }

   private:
    WatchingRegistry& owner_;
    std::string name_;
    std::unique_ptr<ClassesKey> inner_;
  };

  ClassesRegistry& inner_;
};

}  // namespace kwz::desktop::testing
