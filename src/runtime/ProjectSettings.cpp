#include "runtime/ProjectSettings.h"

#include <nlohmann/json.hpp>

#include "runtime/Assets.h"
#include "runtime/Registry.h"

namespace qr {

using json = nlohmann::json;

ProjectSettings::ProjectSettings() {
  collides.fill(0xffffffffu);
  layers[0] = "Default";
}

int ProjectSettings::LayerIndex(const std::string& name) const {
  for (int i = 0; i < 32; ++i)
    if (!layers[i].empty() && layers[i] == name) return i;
  return -1;
}

int ProjectSettings::SortingLayerIndex(const std::string& name) const {
  for (size_t i = 0; i < sortingLayers.size(); ++i)
    if (sortingLayers[i] == name) return static_cast<int>(i);
  return -1;
}

void ProjectSettings::SetLayersCollide(int a, int b, bool value) {
  a &= 31;
  b &= 31;
  if (value) {
    collides[a] |= 1u << b;
    collides[b] |= 1u << a;
  } else {
    collides[a] &= ~(1u << b);
    collides[b] &= ~(1u << a);
  }
}

bool ProjectSettings::LoadFile(const std::string& path, std::vector<std::string>& errors) {
  std::string text;
  if (!ReadFileText(path, text)) {
    errors.push_back(path + ": cannot be read");
    return false;
  }
  std::string name = path;
  if (auto pos = name.find_last_of('/'); pos != std::string::npos) name = name.substr(pos + 1);
  return LoadText(text, name, errors);
}

bool ProjectSettings::LoadText(const std::string& text, const std::string& file, std::vector<std::string>& errors) {
  size_t before = errors.size();
  auto err = [&](const std::string& path, const std::string& reason) { errors.push_back(file + ": " + path + ": " + reason); };
  json j;
  std::string reason;
  if (!ParseJsonText(text, j, reason)) {
    err("$", reason);
    return false;
  }
  if (!j.is_object()) {
    err("$", "expected an object of settings, got " + JsonTypeName(j));
    return false;
  }
  if (!j.contains("format") || j["format"] != 1) err("$.format", "expected format 1");
  auto num = [&](const char* key, auto& out) {
    if (!j.contains(key)) return;
    if (!j[key].is_number()) return err(std::string("$.") + key, "expected a number");
    out = j[key].get<std::remove_reference_t<decltype(out)>>();
  };
  if (j.contains("firstScene")) {
    if (j["firstScene"].is_string()) firstScene = j["firstScene"].get<std::string>();
    else err("$.firstScene", "expected a scene name");
  }
  num("fixedTimestep", fixedTimestep);
  if (fixedTimestep <= 0) err("$.fixedTimestep", "must be positive");
  num("velocityIterations", velocityIterations);
  num("positionIterations", positionIterations);
  num("screenWidth", screenWidth);
  num("screenHeight", screenHeight);
  num("randomSeed", randomSeed);
  if (j.contains("gravity")) {
    const json& g = j["gravity"];
    if (g.is_array() && g.size() == 2 && g[0].is_number() && g[1].is_number()) gravity = {g[0].get<float>(), g[1].get<float>()};
    else err("$.gravity", "expected [x, y]");
  }
  if (j.contains("layers")) {
    const json& l = j["layers"];
    if (!l.is_object()) {
      err("$.layers", "expected an object of layer index -> name");
    } else {
      for (auto& [k, v] : l.items()) {
        int index = -1;
        try {
          index = std::stoi(k);
        } catch (...) {
        }
        if (index < 0 || index > 31 || std::to_string(index) != k) err("$.layers." + k, "layer indices are 0..31");
        else if (!v.is_string()) err("$.layers." + k, "expected a layer name");
        else layers[index] = v.get<std::string>();
      }
    }
  }
  if (j.contains("ignoreCollisions")) {
    const json& ic = j["ignoreCollisions"];
    if (!ic.is_array()) {
      err("$.ignoreCollisions", "expected an array of [layer, layer] pairs");
    } else {
      for (size_t i = 0; i < ic.size(); ++i) {
        std::string p = "$.ignoreCollisions[" + std::to_string(i) + "]";
        if (!ic[i].is_array() || ic[i].size() != 2 || !ic[i][0].is_string() || !ic[i][1].is_string()) {
          err(p, "expected a pair of layer names");
          continue;
        }
        int a = LayerIndex(ic[i][0].get<std::string>()), b = LayerIndex(ic[i][1].get<std::string>());
        if (a < 0 || b < 0) err(p, "unknown layer name");
        else SetLayersCollide(a, b, false);
      }
    }
  }
  auto strings = [&](const char* key, std::vector<std::string>& out) {
    if (!j.contains(key)) return;
    const json& a = j[key];
    if (!a.is_array()) return err(std::string("$.") + key, "expected an array of names");
    out.clear();
    for (auto& v : a) {
      if (v.is_string()) out.push_back(v.get<std::string>());
      else err(std::string("$.") + key, "expected names");
    }
  };
  strings("sortingLayers", sortingLayers);
  strings("tags", tags);
  if (std::find(tags.begin(), tags.end(), "Untagged") == tags.end()) tags.insert(tags.begin(), "Untagged");
  return errors.size() == before;
}

}  // namespace qr
