/*
 * Checks how a blur_info adds, fades and drops copies of a frame, and how it draws them. The
 * fixture's cycle advances a blur by one step, and alphas and xs read the copies out as plain
 * lists. Drawing is observed through a replaceable drawer function shared by all blurs.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <memory>
#include <vector>

#include "graphics/gl_window.hpp"
#include "graphics/image_dir.hpp"
#include "objects/frame.hpp"
#include "scenery/blur_info.hpp"
#include "values/json_parser.hpp"

namespace
{
class BlurInfoGl : public testing::Test
{
protected:
	void SetUp() override
	{
		gl_window::ensure();
		frame_.reset(new frame(json::parse("{id: 'stand', image: 'frames/sheet.png', rect: [0, 0, 15, 15]}")));
	}
	// The drawer outlives the test, while the function a test installs refers to that test's local
	// variables.
	void TearDown() override { blur_info::drawer() = nullptr; }

	std::vector<double> alphas(const blur_info &b) const
	{
		std::vector<double> out;
		for(const blur_info::blur_frame &f : b.frames()) {
			out.push_back(f.alpha);
		}
		return out;
	}
	std::vector<double> xs(const blur_info &b) const
	{
		std::vector<double> out;
		for(const blur_info::blur_frame &f : b.frames()) {
			out.push_back(f.x);
		}
		return out;
	}
	void cycle(blur_info &b, int start_x, int end_x)
	{
		b.next_frame(start_x, 0, end_x, 0, frame_, 3, true, false, 0.0f, 0.0f);
	}

	// Declared before frame_, so it is destroyed after it.
	scoped_image_dir images_;
	std::shared_ptr<const frame> frame_;
};
} // namespace

TEST_F(BlurInfoGl, CopiesFadeAndTheFadedOldestGo)
{
	blur_info b(0.5, 0.25, 1);
	// A new copy starts at alpha plus fade, 0.5 + 0.25 = 0.75, and loses 0.25 per step.
	cycle(b, 0, 0);
	EXPECT_EQ(alphas(b), std::vector<double>{0.75});
	cycle(b, 0, 0);
	cycle(b, 0, 0);
	EXPECT_EQ(alphas(b), (std::vector<double>{0.25, 0.5, 0.75}));
	// The oldest reaches exactly 0 at its third aging.
	cycle(b, 0, 0);
	EXPECT_EQ(alphas(b), (std::vector<double>{0.25, 0.5, 0.75}));
	EXPECT_FALSE(b.destroyed());

	blur_info stopped(0.5, 0.25, 0);
	stopped.copy_settings(b);
	EXPECT_EQ(stopped.granularity(), 1);
	stopped.copy_settings(blur_info(0.5, 0.5, 0));
	EXPECT_TRUE(stopped.destroyed());
	cycle(b, 0, 0);
	b.copy_settings(stopped);
	EXPECT_EQ(b.frames().size(), 3u);
	EXPECT_FALSE(b.destroyed());
	// b took over the fade of 0.5 and a granularity of 0, so no copies are added: the newest goes
	// from 0.75 to 0.25, then below 0.
	cycle(b, 0, 0);
	cycle(b, 0, 0);
	EXPECT_TRUE(b.destroyed());
}

TEST_F(BlurInfoGl, NewCopiesStepFromTheEndBackTowardTheStart)
{
	struct spread_case {
		int start_x, end_x;
		std::vector<double> xs;
	};
	const spread_case cases[] = {
	    {0, 10, {10, 6, 3}},
	    {-10, 0, {0, -3, -6}},
	};
	for(const spread_case &c : cases) {
		SCOPED_TRACE(c.start_x);
		// Three copies per step split the distance and the fade in thirds: alpha falls by 0.1 from
		// 0.8, and positions are cut toward zero.
		blur_info b(0.5, 0.3, 3);
		cycle(b, c.start_x, c.end_x);
		EXPECT_EQ(xs(b), c.xs);
		const std::vector<double> a = alphas(b);
		GTEST_ASSERT_EQ(a.size(), 3u);
		EXPECT_DOUBLE_EQ(a[0], 0.8);
		EXPECT_DOUBLE_EQ(a[1], 0.7);
		EXPECT_DOUBLE_EQ(a[2], 0.6);
	}
}

TEST_F(BlurInfoGl, DrawingScalesTheCurrentAlphaAndRestoresIt)
{
	std::vector<float> drawn_alpha;
	std::vector<int> drawn_x;
	blur_info::drawer() = [&](const frame &, int x, int, bool, bool, int, float) {
		GLfloat c[4];
		glGetFloatv(GL_CURRENT_COLOR, c);
		drawn_alpha.push_back(c[3]);
		drawn_x.push_back(x);
	};
	blur_info b(1.0, 0.2, 1);
	cycle(b, 7, 7);
	// The copy's own alpha is 1.0 + 0.2 = 1.2, times 0.5 gives 0.6.
	glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
	b.draw();
	GTEST_ASSERT_EQ(drawn_alpha.size(), 1u);
	EXPECT_NEAR(drawn_alpha[0], 0.6f, 1e-6);
	EXPECT_EQ(drawn_x, std::vector<int>{7});
	GLfloat c[4];
	glGetFloatv(GL_CURRENT_COLOR, c);
	EXPECT_FLOAT_EQ(c[3], 0.5f);
	glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}
