var words = ["pear", "apple", "fig"];
words.sort();
print(words.join(","));
print(JSON.stringify({sum: [1, 2, 3].reduce(function (a, b) { return a + b; }, 0)}));
print(new java.lang.StringBuilder("java").reverse());
