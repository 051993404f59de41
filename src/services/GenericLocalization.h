#pragma once

#include <optional>
#include <string>

#include "runtime/Component.h"
#include "runtime/Handle.h"
#include "services/LocalizationDatabase.h"

namespace quill {

// Shows the table's text for whatever key is written into a label of type T on the same object: by the authored
// data or by game code at any time. The label is checked when the component is created (so a scene's labels show
// their texts on the first frame), whenever it becomes active, and every frame.
//
// A check costs one read of the label and two comparisons while nothing changed; only a new text in the label is
// looked up. Writing the text it shows changes nothing; writing the key it stands for again shows that key's text
// again (never the bare key); a key without a text stays visible as written; a text that happens to be a key is not
// translated again. Without a label on its object the component does nothing.
template <class T>
class GenericLocalization : public qr::Component {
 public:
  qr::Ref<T> textElement;                       // the label on its own object, taken at creation
  std::string localizationId;                   // the key last seen in the label
  std::optional<std::string> localizedContent;  // the text last written for it; none when the key had no text
  bool autoRelocalize = false;                  // authored; labels are checked every frame regardless

  void Awake() override {
    textElement = GetComponent<T>();
    Relocalize();
  }
  void OnEnable() override { Relocalize(); }
  void Update() override { Relocalize(); }

  // The check itself (also for tools and benchmarks that drive labels without a frame).
  void Relocalize() {
    T* label = textElement.Get();
    if (!label) return;
    const std::string* current = GetText(*label);
    if (!current || current->empty()) return;
    if (*current == localizationId) {
      // The same key written again: show its text again rather than the bare key. No lookup needed.
      if (localizedContent && !localizedContent->empty() && *localizedContent != *current) SetText(*label, *localizedContent);
      return;
    }
    if (localizedContent && *current == *localizedContent) return;
    std::string key = *current;  // the label's own text changes below
    const std::string* found = LocalizationDatabase::Find(engine(), key);
    if (found && !found->empty()) SetText(*label, *found);
    localizationId = std::move(key);
    if (found) localizedContent = *found;
    else localizedContent.reset();
  }

 protected:
  // The label's text as written (none when there is none to read), and writing it.
  virtual const std::string* GetText(const T& label) const = 0;
  virtual void SetText(T& label, const std::string& text) = 0;
};

}  // namespace quill
