counter_next()
print(format("next=%d total=%d limit=%d", counter_next(), counter_total(4), limit))
