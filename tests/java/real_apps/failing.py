import json
def check(value):
    if value["a"] != 3:
        raise ValueError("unexpected %s" % json.dumps(value))
check(json.loads('{"a": 2}'))
