// game/pooling/pool.cpp
#include "game/pooling/pool.h"

#include "engine/core/reflect.h"

// Sums a group's weights into the total that bounds the weighted draw, and registers the fields of
// the pool assets. The sum restarts from 0, so repeated calls do not accumulate: weights 1, 3 and
// 2 give 6 each time.
void PoolGroup::CalculateTotalWeight() {
    totalWeight = 0;
    for (const WeightedPool& member : poolsInGroup) totalWeight += member.weight;
}

RS_ASSET(Pool, "Pool") {
    t.field("template", &Pool::template_)
        .field("nameAsTag", &Pool::nameAsTag)
        .field("poolTag", &Pool::poolTag)
        .field("autoReturn", &Pool::autoReturn)
        .field("autoReturnDelay", &Pool::autoReturnDelay);
}

RS_RECORD(WeightedPool, "WeightedPool") { t.field("weight", &WeightedPool::weight).field("pool", &WeightedPool::pool); }

RS_ASSET(PoolGroup, "PoolGroup") {
    t.field("groupTag", &PoolGroup::groupTag)
        .field("poolsInGroup", &PoolGroup::poolsInGroup)
        .field("totalWeight", &PoolGroup::totalWeight)
        .hidden();
}
