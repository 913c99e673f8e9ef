#include "scenery/light.hpp"

#include "values/variant_map_type.hpp"

namespace
{
// A disc of light of a radius in pixels. Until dark levels draw lights it
// only keeps its document.
class circle_light : public light
{
public:
	explicit circle_light(const variant &node) : radius_(node["radius"].as_int()) {}

	variant write() const override
	{
		variant_map_type node;
		node[variant("type")] = variant("circle");
		node[variant("radius")] = variant(radius_);
		return variant(std::move(node));
	}
	void process() override {}

private:
	int radius_;
};
} // namespace

light::~light() {}

light_ptr light::create_light(const variant &node)
{
	if(node["type"].is_string() && node["type"].as_string() == "circle") {
		return light_ptr(new circle_light(node));
	}
	return light_ptr();
}

variant light::get_value(const std::string &) const
{
	return variant();
}
