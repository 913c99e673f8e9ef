#pragma once
// The game folder of the reload, variation and editor cache tests: the
// fixture types of tests/data/reload copied into the scratch directory, and
// a particle system kind "test_sparks" whose systems remember the "rate" of
// the node they were made from.

#include <filesystem>
#include <string>

#include "core/geometry.hpp"
#include "objects/custom_object.hpp"
#include "objects/object_type_fixture.hpp"
#include "objects/particle_system.hpp"

namespace reload_fixture
{
class test_sparks : public particle_system
{
public:
	explicit test_sparks(int rate) : rate_(rate) {}
	variant get_value(const std::string &key) const override { return key == "rate" ? variant(rate_) : variant(); }
	void process(const entity &) override {}
	void draw(const rect &, const entity &) const override {}
	int rate() const { return rate_; }

private:
	int rate_;
};

class test_sparks_factory : public particle_system_factory
{
public:
	explicit test_sparks_factory(const variant &node) : rate_(node["rate"].as_int()) {}
	particle_system_ptr create(const entity &) const override { return particle_system_ptr(new test_sparks(rate_)); }

private:
	int rate_;
};

inline int rate_of(const particle_system_ptr &p)
{
	return static_cast<const test_sparks &>(*p).rate();
}
} // namespace reload_fixture

class ReloadFixture : public ObjectTypeFixture
{
protected:
	void SetUp() override
	{
		ObjectTypeFixture::SetUp();
		particle_system_factory::register_kind("test_sparks", [](const variant &node) {
			return const_particle_system_factory_ptr(new reload_fixture::test_sparks_factory(node));
		});
		std::filesystem::create_directories("data");
		for(const char *dir : {"objects", "object_prototypes"}) {
			std::filesystem::copy(std::string(TARNWICK_TEST_DATA) + "/reload/" + dir, std::string("data/") + dir);
		}
	}

	static custom_object_ptr make(const std::string &type)
	{
		return custom_object_ptr(new custom_object(type, 10, 20, true));
	}
	// The text with `from` replaced by `to`.
	static std::string edited(std::string text, const std::string &from, const std::string &to)
	{
		const std::string::size_type pos = text.find(from);
		EXPECT_NE(pos, std::string::npos) << from;
		if(pos != std::string::npos) {
			text.replace(pos, from.size(), to);
		}
		return text;
	}
};
