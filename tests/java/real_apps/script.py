import json, re, collections
print json.dumps({"a": [1, 2]})
print re.sub("a", "o", "banana")
print collections.Counter("mississippi").most_common(2)
