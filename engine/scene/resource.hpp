#pragma once
// Resources: shared records loaded by path (item templates, frame sets, tile sets...). A loaded resource
// keeps its path; duplicate() makes a run-time copy that does not.

#include <memory>
#include <string>

#include "engine/core/json.hpp"

class Resource : public std::enable_shared_from_this<Resource> {
public:
    virtual ~Resource() = default;
    virtual std::string get_class() const { return "Resource"; }
    const std::string& get_path() const { return _path; }
    void set_path(std::string p) { _path = std::move(p); }
    // A copy without the path; `deep` also copies resources this one holds.
    virtual std::shared_ptr<Resource> duplicate(bool deep = false) const;

private:
    std::string _path;
};

// A JSON file whose "class" no kind claimed.
class JsonResource : public Resource {
public:
    explicit JsonResource(Json data) : data(std::move(data)) {}
    std::string get_class() const override { return "JsonResource"; }
    std::shared_ptr<Resource> duplicate(bool deep = false) const override;
    Json data;
};
