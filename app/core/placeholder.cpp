namespace vantorel {}
