/*
 * Counts live scopes in one static int; nested scopes keep predicting() true.
 */
#include "core/prediction.hpp"

namespace prediction
{
namespace
{
int &depth()
{
	static int n = 0;
	return n;
}
} // namespace

bool predicting()
{
	return depth() > 0;
}

scope::scope()
{
	++depth();
}

scope::~scope()
{
	--depth();
}
} // namespace prediction
