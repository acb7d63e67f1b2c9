// Keys and values of a parsed registry file, found through indexes of their
// folded names, so that a lookup costs the same for any number of keys.
#include "platform/internal/registry_file.h"

namespace plat::reg {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Fold(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    c = Lower(c);
  return folded;
}

}  // namespace

std::string LocalMachinePath(const std::string& path) {
  return path.empty() ? std::string(kLocalMachine) : std::string(kLocalMachine) + "\\" + path;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool KeyExists(const FileRegistry& registry, const std::string& sectionName) {
  if (SameName(sectionName, kLocalMachine)) return true;
  std::string folded = Fold(sectionName);
  return registry.keyIndex.count(folded) != 0 || registry.keyParents.count(folded) != 0;
}

FileKey* FindKey(FileRegistry& registry, const std::string& sectionName) {
  auto found = registry.keyIndex.find(Fold(sectionName));
  return found == registry.keyIndex.end() ? nullptr : &registry.keys[found->second];
}

const FileKey* FindKey(const FileRegistry& registry, const std::string& sectionName) {
  return FindKey(const_cast<FileRegistry&>(registry), sectionName);
}

FileKey& AddKey(FileRegistry& registry, const std::string& sectionName) {
  std::string folded = Fold(sectionName);
  registry.keyIndex.emplace(folded, registry.keys.size());
  // From the nearest parent up; one already known has its own parents known too.
  for (size_t slash = folded.rfind('\\'); slash != std::string::npos && slash > 0;
       slash = folded.rfind('\\', slash - 1)) {
    if (!registry.keyParents.insert(folded.substr(0, slash)).second) break;
  }
  registry.keys.push_back({sectionName, {}, {}});
  return registry.keys.back();
}

const FileValue* FindValue(const FileKey& key, const std::string& name) {
  auto found = key.valueIndex.find(Fold(name));
  return found == key.valueIndex.end() ? nullptr : &key.values[found->second];
}

FileValue& PutValue(FileKey& key, const std::string& name, uint32_t type,
                    std::vector<uint8_t> data) {
  auto [place, added] = key.valueIndex.emplace(Fold(name), key.values.size());
  if (added) {
    key.values.push_back({name, type, std::move(data)});
    return key.values.back();
  }
  FileValue& value = key.values[place->second];
  value.type = type;
  value.data = std::move(data);
  value.edited = true;
  return value;
}

bool RemoveValue(FileKey& key, const std::string& name) {
  auto found = key.valueIndex.find(Fold(name));
  if (found == key.valueIndex.end()) return false;
  size_t removed = found->second;
  key.valueIndex.erase(found);
  key.values.erase(key.values.begin() + static_cast<long>(removed));
  for (auto& entry : key.valueIndex) {
    if (entry.second > removed) --entry.second;
  }
  return true;
}

}  // namespace plat::reg
