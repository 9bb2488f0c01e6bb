#pragma once
// Writes scene objects back to the scene-data format the loader reads, so that a tool can change
// a scene and save it. Objects keep the ids they were loaded with where their sources are known;
// other objects get an id only when something refers to them. Only declared scene-data fields
// are written, and only where they differ from a new component's value. Frame-thread only.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AssetLibrary.h"
#include "platform/ObjectTemplate.h"
#include "platform/Scene.h"

namespace dino {

/// The live root objects of `scene`, in creation order, as a scene file. Returns "" and appends
/// one message per problem when something cannot be written (a reference to an object that is
/// not written, a second component of one type that is referred to, ...).
/// Tags and layers are written by name, from `settings`.
std::string WriteScene(const Scene& scene, const ProjectSettings& settings, const SourceMap& sources,
                       std::vector<std::string>& problems);
/// Loaded scene content (its root's children are the scene's roots) as a scene file.
std::string WriteSceneContent(const ObjectTemplate& content, const ProjectSettings& settings, const SourceMap& sources,
                              std::vector<std::string>& problems);
/// A template as a template file.
std::string WriteTemplate(const ObjectTemplate& source, const ProjectSettings& settings, const SourceMap& sources,
                          std::vector<std::string>& problems);

/// Sources for the objects of `scene` that were created from `content`: a root object, then a
/// child, is matched to the content object of the same name and the same rank among same-named
/// siblings, so that objects added or removed since the load leave the others matched.
SourceMap MatchSources(const Scene& scene, const ObjectTemplate& content, const SourceMap& contentSources);

/// Replaces `file` with `text` through a temporary file beside it, so a failed save leaves the
/// old file whole. Returns false with a message in `error`.
bool SaveTextFile(const std::filesystem::path& file, const std::string& text, std::string& error);

} // namespace dino
