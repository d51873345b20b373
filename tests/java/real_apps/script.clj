(require '[clojure.string :as string])
(println (reduce + (range 10)) (string/upper-case "abc") (sort [3 1 2]))
; Compiled from its jar, clojure.core's functions are classes of the application's loader; compiled
; from source at start, as when its classes look older than their sources, they are Clojure's own.
(println "core compiled from source:" (instance? clojure.lang.DynamicClassLoader (.getClassLoader (class map))))
