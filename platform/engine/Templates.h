#pragma once
// Object templates: named builders registered at start.
//   engine::RegisterTemplate("MessageObject", [](engine::GameObject& root) { root.AddComponent<...>(); });
//   GameObject* row = engine::Instantiate("MessageObject", grid);
// The builder fills a fresh root named after the template; the copy's components wake inside Instantiate
// (when the parent is active), after the whole copy is built.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

using TemplateBuilder = std::function<void(GameObject& root)>;
// Replaces any earlier builder of that name.
void RegisterTemplate(std::string name, TemplateBuilder build);
bool HasTemplate(std::string_view name);
void UnregisterTemplate(std::string_view name);

// nullptr (and an error line) for an unknown template.
GameObject* Instantiate(std::string_view templateName, GameObject* parent = nullptr);
// Copies a live object with its children and the components that implement CloneOnto; references into
// the copied subtree are remapped (RemapReferences). Routines, delayed calls and subscriptions are not
// copied. The copy keeps the original's name and active flag.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);

// While one of these lives, objects built do not wake yet; they wake (in creation order) when the
// outermost scope ends. Scenes and templates are built inside one.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace engine
