-- Operators as an older build kept them: current tables, user_password and user_secretanswer
-- in clear text. Loaded after the schema is made.
INSERT INTO users (operator_id, user_name, user_password, user_group, user_fullname, user_emailaddress,
                   user_secretquestionID, user_secretanswer, user_enabled, user_defaultpassword)
VALUES (0, 'admin', '7731', 2, 'Administrator', 'admin@example.com', -1, NULL, 1, 1),
       (1, 'carol', 'c4rol!', 3, 'Carol Night', 'carol@example.com', 2, 'Rex the dog', 1, 0),
       (2, 'dave', 'd@ve99', 4, 'Dave Day', 'dave@example.com', 1, 'blue', 0, 0);
